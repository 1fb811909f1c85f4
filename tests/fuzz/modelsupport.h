// The model set-up shared by the model fuzz targets that place instances (KBM, KBA, 3DS).
#pragma once

// What the program does with a model a user names: the model manager loads
// it, an instance of it is placed and updated (skeleton, skinning,
// attachments) at its first frames, straight and blended, and everything is
// cleared again so the next input starts from an empty manager.
void FuzzUseModel(const char* name);
