/*
 * An appliance service whose construction does no work of its own; the operations on commands,
 * files, streams and control messages throw std::logic_error without looking at their arguments.
 * Only getLastExitCode() returns.
 */
#include "console/StandardApplianceService.h"

#include <stdexcept>

namespace console {

StandardApplianceService::StandardApplianceService() = default;
std::string StandardApplianceService::runCommand(const std::string&,
                                                 const std::vector<std::string>&) {
  throw std::logic_error("not built yet");
}
// No function here assigns the member, so the result stays at the -1 that the header gives it.
int StandardApplianceService::getLastExitCode() const { return lastExitCode_; }
std::string StandardApplianceService::readFromFile(const std::string&) {
  throw std::logic_error("not built yet");
}
void StandardApplianceService::writeToFile(const std::string&, const std::string&) {
  throw std::logic_error("not built yet");
}
void StandardApplianceService::writeToFile(const std::string&, const std::vector<std::string>&) {
  throw std::logic_error("not built yet");
}
std::unique_ptr<InputStream> StandardApplianceService::getInputStream(const std::string&) {
  throw std::logic_error("not built yet");
}
std::optional<std::string> StandardApplianceService::sendControlCommand(const std::string&) {
  throw std::logic_error("not built yet");
}

}  // namespace console
