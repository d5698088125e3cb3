/*
 * Multiplies the character and arrow sizes of a segment's dimensions by a factor and rounds each
 * to a tenth. RescaleDimensions walks the segment's elements, TreatmentOfKind decides by kind
 * whether an element is changed and whether the walk goes on, and the new sizes are written
 * straight back to the host.
 */
#include "geometry/rescale.h"

#include <cmath>
#include <cstdint>

#include "host/VekLib.h"

namespace {

enum class DimensionTreatment { Keep, Rescale, RescaleAndStop };

DimensionTreatment TreatmentOfKind(int kind)
{
    switch (kind) {
    case 16: case 17: case 20: case 23: case 26: case 28: case 29:
        return DimensionTreatment::Rescale;
    case 12:
        return DimensionTreatment::RescaleAndStop;
    default:
        return DimensionTreatment::Keep;
    }
}

} // namespace

double RoundToTenth(double value)
{
    const double tenths = 10.0 * value;
    // Beyond a 64-bit integer (or NaN) there are no tenths left to round.
    if (!(std::fabs(tenths) < 9.0e18)) return value;
    // The cast drops the fraction, so the half is added away from zero: 1.26 gives 12.6, 13.1, 13,
    // then 1.3, and -1.26 gives -1.3. A positive size below 0.05 becomes 0.
    const double shifted = value > 0.0 ? tenths + 0.5 : tenths - 0.5;
    return static_cast<double>(static_cast<int64_t>(shifted)) / 10.0;
}

bool RescaleDimensions(int segment, double factor)
{
    for (int e = VekSgmGetHeadElementId(segment); e != VEK_FAILURE; e = VekElmGetNextElementId(e)) {
        VekDimensionRecord record;
        // Elements already rescaled keep their new sizes when a later one fails here.
        if (VekDimGetDimension(e, &record) == VEK_FAILURE) {
            VekMsgPutErrorMessage(L"치수정보를 확인할수 없습니다.(error:0)");
            return false;
        }
        const DimensionTreatment treatment = TreatmentOfKind(record.kind);
        if (treatment == DimensionTreatment::Keep) continue;

        VekDimCharSize sizes;
        if (VekDimGetCharSize(e, &sizes) != VEK_FAILURE) {
            for (double& size : sizes.size) size = RoundToTenth(factor * size);
            VekDimSetCharSize(e, &sizes);
        }
        for (int arrow = 1; arrow <= 2; ++arrow) {
            VekArrowRecord arrowSizes;
            if (VekDimGetArrow(e, arrow, &arrowSizes) == VEK_FAILURE) continue;
            arrowSizes.size1 = RoundToTenth(factor * arrowSizes.size1);
            arrowSizes.size2 = RoundToTenth(factor * arrowSizes.size2);
            VekDimSetArrow(e, arrow, &arrowSizes);
        }
        // Elements after a kind 12 dimension stay unchanged, yet the result is true.
        if (treatment == DimensionTreatment::RescaleAndStop) return true;
    }
    return true;
}
