// The plug-in's application object. It does nothing of its own.
#pragma once

#include <afxwin.h>

class CTilomerApp : public CWinApp {
public:
    BOOL InitInstance() override;

    DECLARE_MESSAGE_MAP()
};
