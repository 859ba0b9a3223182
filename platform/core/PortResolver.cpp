#include "platform/core/PortResolver.h"

#include "platform/core/CodePage.h"

#include <mutex>

namespace platform {

namespace {
std::mutex g_mutex;
PortResolver g_resolver;
} // namespace

void InstallPortResolver(PortResolver resolver)
{
    std::lock_guard lock(g_mutex);
    g_resolver = std::move(resolver);
}

std::string ResolvePortPath(std::u16string_view portName)
{
    PortResolver resolver;
    {
        std::lock_guard lock(g_mutex);
        resolver = g_resolver;
    }
    return resolver ? resolver(portName) : WideToLocal(portName);
}

} // namespace platform
