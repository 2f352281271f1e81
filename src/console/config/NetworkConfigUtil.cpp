#include "console/config/NetworkConfigUtil.h"

#include <system_error>
#include <vector>

#include "console/config/PropertiesReader.h"
#include "console/system/AppliancePaths.h"

namespace console {

std::optional<std::string> NetworkConfigUtil::get(ApplianceService& service, const std::string& key,
                                                  const std::optional<std::string>& defaultValue) {
  // The stream closes when it goes out of scope, on every path.
  const std::unique_ptr<InputStream> stream =
      service.getInputStream(AppliancePaths::kInterfaceFile);
  PropertiesReader::Table table;
  try {
    table = PropertiesReader::read(*stream);
  } catch (const std::system_error&) {
    // A file that cannot be read to its end yields nothing of its own.
    return defaultValue;
  }
  const auto it = table.find(key);
  if (it == table.end()) return defaultValue;
  return it->second;
}

void NetworkConfigUtil::set(ApplianceService& service, const std::string& ipAddress,
                            const std::string& netmask, const std::string& gateway,
                            const std::string& dns1, const std::string& dns2) {
  const std::vector<std::string> lines = {
      "DEVICE=eth0",        "ONBOOT=yes",         "BOOTPROTO=static",  "IPADDR=" + ipAddress,
      "NETMASK=" + netmask, "GATEWAY=" + gateway, "TYPE=Ethernet",     "USERCTL=no",
      "PEERDNS=yes",        "IPV6INIT=no",        "NM_CONTROLLED=yes", "DNS1=" + dns1,
      "DNS2=" + dns2,
  };
  service.writeToFile(AppliancePaths::kInterfaceFile, lines);
}

}  // namespace console
