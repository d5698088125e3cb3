// Rescaling of dimension and annotation sizes.
#pragma once

double RoundToTenth(double value);
bool RescaleDimensions(int segment, double factor);
bool RescaleComment(int segment, double factor);
