#pragma once

#include <string>

#include "validation/service_domain.hpp"

namespace velquarin::testing {

// Launch links as a web page would send them, and the target each one hands on.
inline std::string serviceTarget(const std::string& query = "") {
  return "https://" + std::string(kServiceDomain) + "/spacemap/preloader.swf" + query;
}

inline std::string acceptedLink() {
  return "velquarin-local://launch?target=https%3A%2F%2F" + std::string(kServiceDomain) +
         "%2Fspacemap%2Fpreloader.swf";
}

inline const std::string kRejectedLink =
    "velquarin-local://launch?target=https%3A%2F%2Fevil.example%2Fspacemap%2Fpreloader.swf";

}  // namespace velquarin::testing
