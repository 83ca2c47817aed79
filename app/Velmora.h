// The application object and its start-up.
#pragma once

#include "platform/mfc.h"

class CVelmoraApp : public CWinApp {
public:
    CVelmoraApp();
    ~CVelmoraApp() override;

    // Runs the model dialog as the main window; returns FALSE when it has
    // closed, however it closed, so the program ends.
    BOOL InitInstance() override;

    DECLARE_MESSAGE_MAP()
};

extern CVelmoraApp theApp;
