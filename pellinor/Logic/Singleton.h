// One process-wide instance of T, made on first use and deleted at program exit.
#pragma once

#include <memory>
#include <mutex>

namespace Base {

template<typename T> class CSingleton
{
public:
    // Never null; the first call constructs T. The pointer is tested before and after locking so
    // later calls take no lock.
    static T* GetInstance()
    {
        std::unique_ptr<T>& instance = Storage();
        if (T* existing = instance.get())
            return existing;
        std::lock_guard<std::mutex> lock(Mutex());
        if (!instance)
            instance.reset(new T);
        return instance.get();
    }

protected:
    CSingleton() = default;
    ~CSingleton() = default;

private:
    static std::unique_ptr<T>& Storage()
    {
        static std::unique_ptr<T> instance;
        return instance;
    }
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
};

} // namespace Base
