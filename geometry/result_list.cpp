#include "geometry/result_list.h"

#include "host/VekLib.h"

void ClearResultList(int list)
{
    if (VekSgmSearchSegment2(0, &AcceptAnyElement, list) != VEK_OK) return;
    const int handle = VekIddOpenApIdData(list, 1);
    VekIddInitApIdData(handle);
    VekIddCloseApIdData(handle);
}

int AcceptAnyElement(int)
{
    return 1;
}

int IsFigureOrCommentElement(int element)
{
    // A failed look-up (-1) is a huge unsigned type and is refused with the rest.
    const unsigned int type = static_cast<unsigned int>(VekElmGetType(element));
    return type <= 8u || type == VEK_ELEMENT_COMMENT ? 1 : 0;
}

int IsDimensionElement(int element)
{
    const int type = VekElmGetType(element);
    return type >= 11 && type <= 31 ? 1 : 0;
}
