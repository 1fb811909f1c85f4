// The editor's entry point; everything else is in the vorlume_editor library.
#include "editorapp.h"

wxIMPLEMENT_APP(CEditorApp);
