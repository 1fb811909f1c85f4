#include "model/model.h"
#include "model/modelloader.h"

bool LoadBoneModel(const char*, CModel&)
{
    return false;
}
