// The entities' text made by worker threads, a batch of elements each, and written in order by a
// thread of its own while the dump is read on, the plot's segments by another: the files are the
// same as made in one pass.
#pragma once

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "element.h"
#include "entity_text.h"

// Elements in drawing order, in runs of the same place on paper and layer, their handles from
// first_handle up; and the dimensions among them, which the export in Python writes: how many
// elements come before each, and its JSON line after its "at" (where in the text it goes, known
// once the text is made); and the texts of the segments for the plot that end among them (in
// the dump, which stays mapped); and where in the dump the last segment among them ends.
struct EntityBatch {
    struct Run {
        size_t end;  // the end of its elements
        Place place;
        size_t layer;
    };
    std::vector<Element> elements;
    std::vector<Run> runs;
    std::vector<std::string> layers;
    unsigned long long first_handle = 0;
    std::vector<std::pair<size_t, std::string>> dimensions;
    std::vector<std::pair<const char*, const char*>> spill;
    const char* read_to = nullptr;
};

class EntityBatches {
public:
    // out: the entities' text; dimensions: the dimensions' JSON lines; spill: the plot's
    // segments (or null); threads: the batches made at a time; written: called with a
    // batch's read_to once it is written (the dump before it is needed no more).
    EntityBatches(const EntityText& text, FILE* out, FILE* dimensions, FILE* spill,
                  size_t threads, std::function<void(const char*)> written);
    ~EntityBatches();
    EntityBatches(const EntityBatches&) = delete;
    EntityBatches& operator=(const EntityBatches&) = delete;

    // Hands a batch to a worker; waits while too many are under way. Throws Decline for a fault
    // met in an earlier batch.
    void add(EntityBatch batch);
    // Waits for every batch to be written; throws Decline for a fault met in any.
    void finish();
    // Writes no more and waits for the threads (a run that ends early).
    void stop();

private:
    struct Made {
        std::string text;
        std::vector<std::pair<size_t, std::string>> dimensions;
        std::vector<std::pair<const char*, const char*>> spill;
        const char* read_to;
    };
    struct Spill {
        std::vector<std::pair<const char*, const char*>> segments;
        const char* read_to;
    };
    static Made make(const EntityText& prototype, const EntityBatch& batch);
    void write_in_order();
    void write(Made& made);
    void write_spills();
    void fail(const std::string& why);

    const EntityText& text_;
    FILE* out_;
    FILE* dimensions_;
    FILE* spill_;
    size_t limit_;
    std::function<void(const char*)> written_to_;
    unsigned long long written_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::future<Made>> queue_;
    bool closed_ = false;
    std::string fault_;
    std::deque<Spill> spills_;
    bool texts_written_ = false;
    std::thread writer_;
    std::thread spill_writer_;
};
