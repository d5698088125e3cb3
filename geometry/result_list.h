// Host result lists and the search filters the plug-in hands to the host.
#pragma once

// Empties the host's result list `list`.
void ClearResultList(int list);

int AcceptAnyElement(int element);
int IsFigureOrCommentElement(int element);
int IsDimensionElement(int element);
