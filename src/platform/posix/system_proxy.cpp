/*
 * Answers from the environment variables alone, by passing its arguments unchanged to
 * environmentProxy.
 */
#include "system_proxy.h"

namespace updater {

std::optional<SystemProxy> systemProxy(std::string_view scheme, std::string_view host,
                                       const std::map<std::string, std::string>& environment)
{
    return environmentProxy(scheme, host, environment);
}

}  // namespace updater
