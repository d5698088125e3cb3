// Automatic layout by paper size.
#pragma once

int AutoLayoutReady(int argc, const double* argv);
int AutoLayoutExecute(int eventType, void* eventData);
bool LayoutFittedToTitle(double x0, double y0);
bool LayoutAtFigureSize(double x0, double y0);
