#pragma once

namespace console {

// The appliance's fixed places, which the console neither chooses nor creates.
struct AppliancePaths {
  // Holds "1" once the first run is done; the appliance creates it before the first start.
  static constexpr const char* kMarkerFile =
      "/etc/opt/zorvane-managed-appliance/initial-setup-complete";
  // The interface configuration file of eth0.
  static constexpr const char* kInterfaceFile = "/etc/sysconfig/network-scripts/ifcfg-eth0";
  // The control socket of the Zorvane Managed service.
  static constexpr const char* kControlSocket = "/run/zorvane-managed/control.sock";
};

}  // namespace console
