#include "core/singleton.h"

#include <vector>

namespace {

std::vector<ManagerReleaseFunction>& Managers()
{
    static std::vector<ManagerReleaseFunction>* s_managers = new std::vector<ManagerReleaseFunction>;
    return *s_managers;
}

} // namespace

void ManagerList_Push(ManagerReleaseFunction release)
{
    Managers().push_back(release);
}

void ManagerList_ReleaseAll()
{
    // A destructor may touch another manager (which is then created afresh and
    // pushed), so take the entries one at a time from the newest end.
    while (!Managers().empty()) {
        ManagerReleaseFunction release = Managers().back();
        Managers().pop_back();
        release();
    }
}

int ManagerList_GetCount()
{
    return static_cast<int>(Managers().size());
}
