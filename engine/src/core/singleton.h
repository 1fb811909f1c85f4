// Manager singletons.
//
// Every engine manager is reached through a static accessor that creates the
// instance on first use. A new instance is pushed onto the front of one
// process-wide list; Engine_Shutdown releases the list newest first, and an
// accessor called after its release creates a fresh instance.
//
// Each manager's implementation file calls its accessor from a static
// initialiser, so every manager exists (constructed, not started) before the
// host runs.
#pragma once

typedef void (*ManagerReleaseFunction)();

// Records a newly created manager.
void ManagerList_Push(ManagerReleaseFunction release);
// Releases every recorded manager, newest first, and empties the list.
void ManagerList_ReleaseAll();
// Number of managers alive in the list.
int ManagerList_GetCount();

template <class T>
class CSingleton {
public:
    static T& GetInstance()
    {
        if (!s_instance) {
            s_instance = new T;
            ManagerList_Push(&ReleaseInstance);
        }
        return *s_instance;
    }
    static bool HasInstance() { return s_instance != nullptr; }

private:
    static void ReleaseInstance()
    {
        T* instance = s_instance;
        s_instance = nullptr;
        delete instance;
    }

    static T* s_instance;
};

template <class T>
T* CSingleton<T>::s_instance = nullptr;
