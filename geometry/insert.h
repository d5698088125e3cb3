// Inserting one prepared drawing of the batch into the open drawing, by scale policy.
#pragma once

#include "shell/batch_state.h"

bool InsertFittedToTitle(int index, Point pos);
bool InsertAtFigureSize(int index, Point pos);
bool InsertRowDrawing(Point pos);
bool InsertContinuousDrawing(Point pos);
