#pragma once
// Scene files: the whole scene (nodes with their hierarchy and settings,
// objects, modifier stacks with their contexts, controllers with keys,
// parameter blocks and every object's own Save/Load chunks) in the host's
// chunked storage. Objects are written once each, in a table, with their
// class ids and their references as table indices; classes are resolved
// through the class directory on load.
//
// Loading is all or nothing: the file is read and checked completely (every
// class must be loaded, every reference index valid) before the current
// scene is replaced, so a refused file leaves the scene as it was. Loaded
// nodes get new handles, in file order: a handle never names two nodes in
// one run of the host.
#include <cstdint>
#include <string>
#include <vector>

namespace kvhost {

bool SaveSceneBytes(std::vector<uint8_t>& out, std::string& error);
bool LoadSceneBytes(const std::vector<uint8_t>& data, std::string& error);
bool SaveScene(const std::string& path, std::string& error);
bool LoadScene(const std::string& path, std::string& error);

}  // namespace kvhost
