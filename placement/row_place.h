// Spaced row placement.
#pragma once

int RowPlaceReady(int argc, const double* argv);
int RowPlaceExecute(int eventType, void* eventData);
