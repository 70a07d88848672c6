// The update client: asks an update server whether a newer version of the program exists and
// fetches and starts its package.
//
// The server address is a local folder, a file URL or an http(s) URL. It holds "update.xml":
//
//   <Update>
//     <Product key="korvane">
//       <Version>3.0.3.0</Version>         (dotted numbers only)
//       <Package>Korvane-3.0.3.0.run</Package>
//       <Sha256>hex digest of the package</Sha256>
//     </Product>
//   </Update>
//
// The package name is a plain file name beside update.xml. A package is started only when its
// SHA-256 digest matches the manifest's.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace upgrade {

// What the program says about itself when it asks for an update.
struct tagAppProperty
{
    int language = 0;    // 0 English, 1 Chinese
    int versionType = 0; // 0 enables update checks
    std::string product; // product key in the manifest, e.g. "korvane"
    std::string version; // installed version, e.g. "3.0.2.4"
};

// Compares two dotted version texts part by part as numbers; a missing part counts as 0 and a
// part that is not a number counts as 0. Negative, zero or positive like strcmp.
int compareVersions(const std::string& a, const std::string& b);

// What a check found out. The manual check tells the user which one it was.
enum class CheckResult
{
    NewVersion = 1, // the server names a newer version
    Latest,         // the server answered and names nothing newer for the product
    NoServer,       // no server address is set
    Unreachable, // no answer within the time limit, a refused connection, an HTTP error, an unreadable file
    Damaged,     // the server answered with a manifest that is not one
};

// What fetching and starting a package came to.
enum class DownloadResult
{
    Started = 1,  // fetched whole, digest matched, package started
    NothingFound, // no successful check named a package
    FetchFailed,  // the server stopped answering or refused the package
    SaveFailed,   // the temporary folder could not take the package
    Damaged,      // the package is not what the manifest says (digest, name, size)
    StartFailed,  // the package could not be started
    Cancelled,    // the caller asked to stop
};

// Shared between a download on its own thread and whoever watches it.
struct DownloadProgress
{
    std::atomic<std::int64_t> receivedBytes{0};
    std::atomic<std::int64_t> totalBytes{-1}; // -1 while the size is unknown
    std::atomic<bool> cancel{false};          // set by the watcher: the download stops soon after
};

class Upgrade
{
public:
    Upgrade();
    ~Upgrade();
    Upgrade(const Upgrade&) = delete;
    Upgrade& operator=(const Upgrade&) = delete;

    void setServerAddr(const std::string& address);

    // True when the server names a version of the property's product newer than the property's
    // version; newVersion then holds it. Any failure (no address, no answer within the time
    // limit, a damaged manifest, no entry for the product) counts as "no update".
    bool checkUpdate(std::string& newVersion, const tagAppProperty& property);
    // The same, telling a failure apart from "nothing newer". The manifest must arrive within the
    // time limit; a local manifest must be a regular file (a FIFO or device is never opened for
    // a blocking read).
    [[nodiscard]] CheckResult check(std::string& newVersion, const tagAppProperty& property);

    // Copies the package found by the last successful checkUpdate into a new private folder
    // (mode 0700) under the temporary folder, hashing it on the way, and starts it from there
    // when its digest matches. The started package holds the folder's lock while it runs; the
    // folder goes with removeLeftoverPackageFolders after that. False when there is nothing to
    // fetch or any step fails.
    bool dowmloadPackage();
    // The same, saying what went wrong. The time limit bounds each wait for more of the package,
    // not the whole body, so a large package on a slow line still arrives. progress (optional)
    // follows the bytes received and carries a request to stop.
    [[nodiscard]] DownloadResult download(DownloadProgress* progress = nullptr);

    // Where the last dowmloadPackage put the package (empty before).
    std::string downloadedPath() const;

    // How long a manifest request may take, and how long a package download may wait for its next
    // bytes, before it counts as failed.
    static int timeoutMs();

private:
    struct Private;
    Private* d;
};

// Removes the package folders of earlier downloads from the temporary folder once their packages
// have ended: only folders named and made as download() makes them (real folders of this user,
// mode 0700), not held by a running package or download, holding nothing but one package file of
// this user (mode 0600 or 0700). Anything else there is left alone.
void removeLeftoverPackageFolders();

} // namespace upgrade
