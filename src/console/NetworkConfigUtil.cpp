/*
 * Both functions throw std::logic_error before they touch the service or their other arguments, so
 * no file is read or written and get() does not fall back to its default value.
 */
#include "console/NetworkConfigUtil.h"

#include <stdexcept>

namespace console {

std::optional<std::string> NetworkConfigUtil::get(ApplianceService&, const std::string&,
                                                  const std::optional<std::string>&) {
  throw std::logic_error("not built yet");
}

void NetworkConfigUtil::set(ApplianceService&, const std::string&, const std::string&,
                            const std::string&, const std::string&, const std::string&) {
  throw std::logic_error("not built yet");
}

}  // namespace console
