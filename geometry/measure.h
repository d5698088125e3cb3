// Measuring a loaded drawing's frames, converting its boxes and classifying its paper size.
#pragma once

#include "host/VekLib.h"
#include "shell/batch_state.h"

void MeasureFrameBox(int index, int frame);
void ExtendBoxBySegment(const VekIdEntry& entry, Box& box);
void MeasureDrawing(int index);
void NormaliseRecordBoxes(int index);
// Paper class 0 to 6 of the record's union box (6 A4 upright ... 1 A0, 0 none).
int ClassifyPaperSize(int index);
void FreezeDimensionMeasures();
