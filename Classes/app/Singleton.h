// Singleton<T>: the one process-wide instance of T, made on first use. T derives
// from Singleton<T> and befriends it when its constructor is not public.
//
//   class SoundUtil : public Singleton<SoundUtil> { friend class Singleton<SoundUtil>; ... };
//   SoundUtil::getInstance().playSE("bellory_fix.mp3");
//
// The first instance registers a reset hook with the engine, so engine::resetAll()
// (the harness, before each run) destroys it and the next getInstance() makes a
// fresh one. The game itself never resets a singleton. Main thread only.
#pragma once

#include <engine/core/Reset.h>

#include <memory>
#include <typeinfo>

template <typename T>
class Singleton {
public:
    static T& getInstance() {
        std::unique_ptr<T>& instance = slot();
        if (!instance) {
            static const bool hooked =
                (engine::addResetHook(typeid(T).name(), &resetInstance), true);
            (void)hooked;
            instance.reset(createInstance());
        }
        return *instance;
    }

    // Destroys the instance, if any; the next getInstance() makes a new one.
    static void resetInstance() {
        // Moved out first, so code the destructor runs sees no half-dead instance.
        std::unique_ptr<T> old = std::move(slot());
    }

    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;
    virtual ~Singleton() = default;

protected:
    Singleton() = default;

    static T* createInstance() { return new T(); }

private:
    static std::unique_ptr<T>& slot() {
        static std::unique_ptr<T> instance;
        return instance;
    }
};
