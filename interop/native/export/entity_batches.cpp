/*
 * Turns batches of elements into text on several threads while the files are written in the order
 * of add(). add() starts a task per batch and queues its future; one thread takes the futures from
 * the front and writes entities and dimensions, then passes the batch's segments to a second
 * thread when there is a spill. The queues and fault_ are shared under mutex_, and changed_ wakes
 * whoever waits on them. The first failure stays in fault_ and reaches the caller as a Decline
 * from add() or finish().
 */
#include "entity_batches.h"

#include "decline.h"

EntityBatches::EntityBatches(const EntityText& text, FILE* out, FILE* dimensions, FILE* spill,
                             size_t threads, std::function<void(const char*)> written)
    : text_(text), out_(out), dimensions_(dimensions), spill_(spill),
      limit_(threads < 1 ? 1 : threads), written_to_(std::move(written)) {
    writer_ = std::thread([this] { write_in_order(); });
    if (spill_)
        spill_writer_ = std::thread([this] { write_spills(); });
}

EntityBatches::~EntityBatches() { stop(); }

void EntityBatches::stop() {
    // Skipped after finish(), which has joined the thread. Otherwise the fault set here makes the
    // writer take the queued batches off without writing them.
    if (writer_.joinable()) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            closed_ = true;
            if (fault_.empty())
                fault_ = "ended early";
        }
        changed_.notify_all();
        writer_.join();
    }
    if (spill_writer_.joinable())
        spill_writer_.join();
}

void EntityBatches::add(EntityBatch batch) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Holds the caller back while limit_ batches are queued; a fault wakes it as well, for it to
    // throw.
    changed_.wait(lock, [this] { return queue_.size() < limit_ || !fault_.empty(); });
    if (!fault_.empty())
        throw Decline(fault_);
    const EntityText& text = text_;
    queue_.push_back(std::async(std::launch::async, [&text, batch = std::move(batch)] {
        return make(text, batch);
    }));
    changed_.notify_all();
}

void EntityBatches::finish() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
    }
    changed_.notify_all();
    // Joined first, since the spill thread ends only once this one has set texts_written_. With
    // both ended, fault_ is read without the lock.
    writer_.join();
    if (spill_writer_.joinable())
        spill_writer_.join();
    if (!fault_.empty())
        throw Decline(fault_);
}

EntityBatches::Made EntityBatches::make(const EntityText& prototype, const EntityBatch& batch) {
    // A copy of its own: the text keeps the tags of its last layer.
    EntityText text(prototype);
    Made made;
    made.text.reserve(batch.elements.size() * 200);
    size_t dimension = 0, run = 0;
    // Goes one step past the last element to place a dimension after it: with 3 elements, one
    // whose first is 3 gets the end of the text.
    for (size_t i = 0;; ++i) {
        for (; dimension < batch.dimensions.size() && batch.dimensions[dimension].first == i;
             ++dimension)
            made.dimensions.emplace_back(made.text.size(), batch.dimensions[dimension].second);
        if (i == batch.elements.size())
            break;
        // Ends are exclusive: with ends 2 and 5, elements 0 and 1 use the first run, 2 to 4 the
        // second. The last end must reach the number of elements.
        while (batch.runs[run].end <= i)
            ++run;
        const EntityBatch::Run& r = batch.runs[run];
        text.append(made.text, batch.elements[i], r.place, batch.layers[r.layer],
                    batch.first_handle + i);
    }
    made.spill = batch.spill;
    made.read_to = batch.read_to;
    return made;
}

void EntityBatches::fail(const std::string& why) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (fault_.empty())
            fault_ = why;
    }
    changed_.notify_all();
}

void EntityBatches::write_in_order() {
    for (;;) {
        std::future<Made> next;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return !queue_.empty() || closed_; });
            if (queue_.empty()) {
                texts_written_ = true;
                break;
            }
            next = std::move(queue_.front());
            queue_.pop_front();
        }
        changed_.notify_all();
        try {
            // Waits for the text and rethrows what make() threw. After a fault the queue is still
            // emptied, so that the thread can end.
            Made made = next.get();
            bool failed;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                failed = !fault_.empty();
            }
            if (!failed)
                write(made);
        } catch (const std::exception& d) {
            fail(d.what());
        }
    }
    changed_.notify_all();
}

void EntityBatches::write(Made& made) {
    for (const auto& [at, rest] : made.dimensions) {
        // An offset in the batch becomes one in the file: 1000 bytes written before and 240 in the
        // batch give 1240. So written_ grows only after this loop.
        std::string line = "{\"at\": " + std::to_string(written_ + at) + rest;
        if (std::fwrite(line.data(), 1, line.size(), dimensions_) != line.size())
            throw Decline("cannot write the dimensions");
    }
    if (std::fwrite(made.text.data(), 1, made.text.size(), out_) != made.text.size())
        throw Decline("cannot write the entities");
    written_ += made.text.size();
    // With a spill, the segments are still to be copied from the dump, so the other thread reports
    // read_to once it has written them.
    if (!spill_) {
        if (made.read_to)
            written_to_(made.read_to);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        spills_.push_back({std::move(made.spill), made.read_to});
    }
    changed_.notify_all();
}

// The plot's segments, in order, beside the entities' text: the dump stays mapped.
void EntityBatches::write_spills() {
    for (;;) {
        Spill next;
        bool failed;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return !spills_.empty() || texts_written_; });
            // Empty here means texts_written_ is set and no more can come; spills still queued are
            // taken first.
            if (spills_.empty())
                return;
            next = std::move(spills_.front());
            spills_.pop_front();
            failed = !fault_.empty();
        }
        if (failed)
            continue;
        bool ok = true;
        for (const auto& [begin, end] : next.segments) {
            size_t size = static_cast<size_t>(end - begin);
            ok = ok && std::fwrite(begin, 1, size, spill_) == size;
        }
        if (!ok)
            fail("cannot write the segments");
        else if (next.read_to)
            written_to_(next.read_to);
    }
}
