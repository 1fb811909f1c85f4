#include "model/model.h"
#include "model/modelloader.h"

bool Load3DSModel(const char*, CModel&)
{
    return false;
}
