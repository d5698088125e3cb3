// Included first in the native build: the host interface's DLL import and export markers have
// no meaning outside Windows.
#pragma once

#define __declspec(attribute)
