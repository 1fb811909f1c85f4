// Running an export in the editor: the document's effect drawn through the
// preview's own scene by SceneExport_Run, the path `vorlume-cli render`
// takes, so that the same settings give the same bytes from either.
//
// While it runs, a progress dialog with Cancel shows the frames done (its
// updates go through the frame's dialog runner, so tests can cancel); a
// cancel leaves no files. The preview is paused for the run, as the export
// installs a clock of its own; afterwards the scene's size and view are back
// (SceneExport_Run puts them back), the effect is replayed to the time the
// transport showed and the transport plays again if it played.
//
// User-interface thread only; the preview must have drawn its first frame.
#pragma once

#include <string>
#include <vector>

#include "scene/sceneexport.h"

class CMainFrame;

#define EXPORTPROGRESS_TITLE "Exporting"

// Exports the frame's document into folder; written receives the files in
// place after a success. SCENEEXPORT_FAILED also when the preview has no
// graphics yet (nothing is written then).
ESceneExportResult ExportProgress_Run(CMainFrame& frame, const SceneExportSettings& settings,
                                      const std::string& folder, std::vector<std::string>* written);
