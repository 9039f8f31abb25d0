/*
 * Keeps running saves in a set, where inserting a duplicate reports false.
 */
#include "core/bundle_saves.hpp"

namespace nakhlora {

bool BundleSaves::begin(const std::string& path) { return running_.insert(path).second; }

void BundleSaves::end(const std::string& path) { running_.erase(path); }

}  // namespace nakhlora
