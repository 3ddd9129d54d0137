/*
 * Gathers both service addresses, the identity texts and the data folder into one value that jobs
 * can copy; the client member keeps its default construction.
 */
#include "online/online_services.h"

#include <utility>

namespace kestrove {

OnlineServices makeOnlineServices(const std::filesystem::path& dataFolder, std::string clientHash,
                                  std::string deviceId) {
    OnlineServices services;
    services.backend = serviceAddress(OnlineService::Backend);
    services.download = serviceAddress(OnlineService::Download);
    services.clientHash = std::move(clientHash);
    services.deviceId = std::move(deviceId);
    services.dataFolder = dataFolder;
    return services;
}

}  // namespace kestrove
