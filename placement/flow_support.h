// Small pieces that the placement flows share: the ready functions' default point, the
// rubber-band echo, preview lines and the test of typed numbers.
#pragma once

#include <afx.h>

#include "shell/batch_state.h"

// The point the host passes to a ready function (argc 2), or (0, 0) when it passes none.
Point ReadyDefaultPoint(int argc, const double* argv);

// Sets the rubber-band echo anchored at the point, so that mouse motions are delivered.
void SetRubberBandEcho(Point anchor);

// Draws one straight preview line in a transient segment of its own, with the line style.
void DrawPreviewLine(Point from, Point to, int style);

// True when every character is a digit or a point; the empty text passes.
bool IsTypedNumber(const CString& text);

// The value of a typed number: true when the text passes the number test and its value (read
// with _wtof) is finite. Many digits pass the test yet read as infinity.
bool ReadTypedNumber(const CString& text, double& value);
