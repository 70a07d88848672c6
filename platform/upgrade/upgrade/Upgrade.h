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

    // Copies the package found by the last successful checkUpdate into a new private folder
    // (mode 0700) under the temporary folder, hashing it on the way, and starts it from there
    // when its digest matches. False when there is nothing to fetch or any step fails.
    bool dowmloadPackage();

    // Where the last dowmloadPackage put the package (empty before).
    std::string downloadedPath() const;

    // How long a network request may take before it counts as failed.
    static int timeoutMs();

private:
    struct Private;
    Private* d;
};

} // namespace upgrade
