// Manual placement with a rubber-band preview.
#pragma once

int ManualPlaceReady(int argc, const double* argv);
int ManualPlaceExecute(int eventType, void* eventData);
