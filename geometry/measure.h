// Measuring a loaded drawing's frames, converting its boxes and classifying its paper size.
#pragma once

#include "host/VekLib.h"
#include "shell/batch_state.h"

// The origin of the current frame, (0, 0) when the host reports none.
Point ReadFrameOrigin();
// A frame with nothing measurable in it gets kEmptyBox.
void MeasureFrameBox(int index, int frame);
void ExtendBoxBySegment(const VekIdEntry& entry, Box& box);
void MeasureDrawing(int index);
// Converts the boxes into the current drawing's units. An empty box becomes a zero-size box at
// its frame's converted origin and adds nothing to the union box.
void NormaliseRecordBoxes(int index);
// Paper class 0 to 6 of the record's union box (6 A4 upright ... 1 A0, 0 none).
int ClassifyPaperSize(int index);
void FreezeDimensionMeasures();

// True when no point has widened the box on one of its axes: that axis still holds kEmptyBox's
// infinite bounds. A box with xmin above xmax is not empty for that alone.
bool IsEmptyBox(const Box& box);
// The figure box as the scale-policy-2 flows place it: a figure frame with nothing measurable
// counts as a zero-size box at the drawing's origin, so that its origin lands on the spot.
Box PlacedFigureBox(const DrawingRecord& record);
