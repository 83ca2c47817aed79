// The application object and its start-up.
#pragma once

#include <string>
#include <vector>

#include "platform/mfc.h"

class CVelmoraApp : public CWinApp {
public:
    CVelmoraApp();
    ~CVelmoraApp() override;

    // Runs the model dialog as the main window; returns FALSE when it has
    // closed, however it closed, so the program ends.
    BOOL InitInstance() override;

    // Kinestrip files to open in the editor at start ("velmora FILE.ks ...",
    // as a desktop's "Open with" runs it); none opens nothing.
    std::vector<std::string> m_StripsToOpen;

    DECLARE_MESSAGE_MAP()
};

extern CVelmoraApp theApp;
