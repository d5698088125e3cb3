// The passes that open each drawing of a batch once and put it into normal form.
#pragma once

// Scale policy 2: title content into the figure frame, annotations to scale 1, copy saved.
bool FigureFramePreparation(int index);
// Scale policies 0 and 1: frame origins to (0, 0), source saved back, converted copy if needed.
bool OriginNormalisation(int index);
// Loads the user's drawing again and restores its scale.
bool RestoreHostDrawing();
