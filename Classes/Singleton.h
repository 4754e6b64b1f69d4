// Singleton<T>: the one process-wide instance of T, made on first use and
// destroyed at process exit (never earlier). T derives from Singleton<T> and
// befriends it when its constructor is not public.
//
//   class SoundUtil : public Singleton<SoundUtil> { friend class Singleton<SoundUtil>; ... };
//   SoundUtil::getInstance().playSE("bellory_fix.mp3");
#pragma once

#include <memory>

template <typename T>
class Singleton {
public:
    // The first call makes the instance (the language's thread-safe one-time
    // initialisation); later calls return the same object.
    static T& getInstance() {
        static std::unique_ptr<T> instance(createInstance());
        return *instance;
    }

    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;
    virtual ~Singleton() = default;

protected:
    Singleton() = default;

    static T* createInstance() { return new T(); }
};
