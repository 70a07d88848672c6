// One installer or uninstaller of a product at a time.
#pragma once

#include <QString>

namespace pellinor {
namespace platform {

// An exclusive lock, named by the product's GUID, on a file in the user's config folder. Held while
// the object lives (the file is removed then); the system lets go of it when the process ends,
// however it ends, so a crash leaves at most an empty file that locks nothing.
class ProductLock
{
public:
    enum Result
    {
        Taken,         // this process holds the lock
        HeldElsewhere, // another installer or uninstaller of the product runs
        Unavailable,   // the lock file cannot be made or locked (see failure)
    };

    ProductLock() = default;
    ~ProductLock();
    ProductLock(const ProductLock&) = delete;
    ProductLock& operator=(const ProductLock&) = delete;

    // Takes the lock for guid (a valid GUID) without waiting; *failure says why when Unavailable.
    [[nodiscard]] Result take(const QString& guid, QString* failure = nullptr);
    bool held() const { return m_fd >= 0; }

    // The lock file of guid.
    static QString path(const QString& guid);

private:
    int m_fd = -1;
    QString m_path;
};

} // namespace platform
} // namespace pellinor
