#pragma once

#include <optional>
#include <string>

#include "console/system/ApplianceService.h"

namespace console {

// The interface configuration file of eth0, read as key=value pairs and written whole.
class NetworkConfigUtil {
 public:
  NetworkConfigUtil() = delete;

  // The key's value, or `defaultValue` when the file lacks the key or a read error cuts it
  // short. Throws "Error reading from file" when the file cannot be opened, and
  // std::invalid_argument "Malformed \uxxxx encoding." for a broken escape.
  static std::optional<std::string> get(ApplianceService& service, const std::string& key,
                                        const std::optional<std::string>& defaultValue);

  // Replaces the file with its 13 lines. Throws "Error writing to file".
  static void set(ApplianceService& service, const std::string& ipAddress,
                  const std::string& netmask, const std::string& gateway, const std::string& dns1,
                  const std::string& dns2);
};

}  // namespace console
