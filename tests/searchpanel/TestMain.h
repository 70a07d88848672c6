// One program runs every test class of the area; each class registers itself with KV_ADD_TEST.
#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace testmain {

using Factory = std::function<std::unique_ptr<QObject>()>;

inline std::vector<Factory>& factories()
{
    static std::vector<Factory> list;
    return list;
}

struct Registration
{
    explicit Registration(Factory factory) { factories().push_back(std::move(factory)); }
};

} // namespace testmain

#define KV_ADD_TEST(Class)                                                                                   \
    static const testmain::Registration kvRegistration##Class([] { return std::make_unique<Class>(); });
