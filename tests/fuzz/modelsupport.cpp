#include "fuzz/modelsupport.h"

#include <cstdlib>

#include "model/bonemodel.h"
#include "model/modelmanager.h"

namespace {

void UpdateAtFirstFrames(CModelInstance& instance)
{
    UpdateInstance(instance);
    for (AnimationChannel& channel : instance.m_channels) {
        channel.frameA = 1;
        channel.frameB = 2;
        channel.blend = 0.5f;
        channel.interpolate = true;
    }
    UpdateInstance(instance);
}

} // namespace

void FuzzUseModel(const char* name)
{
    CModelManager& models = Models();
    // A model that fails to read is replaced by "$missing", so only a
    // manager that refuses the name itself returns null: a target fault.
    if (!models.LoadModel(name))
        std::abort();
    const float zero[3] = {0, 0, 0}, one[3] = {1, 1, 1};
    CModelInstance* instance = models.CreateModelInstance(name, zero, zero, one);
    if (!instance)
        std::abort();
    UpdateAtFirstFrames(*instance);
    models.Clear();
}
