/*
 * Supplies two texts for the script listener and writes them there. The function list is built as
 * a vector of lines, so its text can be had without printing; DescribeMe then hands the lines one
 * at a time to PrintToListener, which adds the newlines. The mark takes a more direct path: it
 * carries its own newline and goes to the edit stream character by character.
 */
#include "physics/plugin/describe.h"

#include "host/script/listener.h"
#include "physics/plugin/listener_print.h"

namespace kvbp {

// The newline belongs to the constant because WhoIsYourDaddy writes just these characters and adds
// none.
const char kIdentityMark[] = "6b7642756c6c6574c3a9fa51d07e2b19\n";

// The lines stand in display order; an empty string becomes a blank line, since the printer still
// adds its newline. Only the build line depends on hostYear: 2017 makes it end in "for 3ds Max
// 2017 x64". The list is separate from the function table in kvbp_interface.cpp, so a function
// added there must be added here as well to be described.
std::vector<std::string> DescribeLines(int hostYear) {
  std::vector<std::string> lines = {
      "Functions for Kes Trov Bullet Physics Implementation:",
      "   void DescribeMe()",
      "   void AddRigidBody(INode* inode, string rbType, string shapeType)",
      "\t\t\t// Available rbTypes: {Dynamic, Static, Kinematic, Sleeping}",
      "\t\t\t// Available shapeTypes: {Sphere, Box, Concave, Convex, Original }",
      "   void Simulate(float delta, int pass, numPass)",
      "   void SetMaxSimulationSubSteps(int count)",
      "   void SetLinearVelocity(INode* inode, Point3 val)",
      "   Point3 GetLinearVelocity(INode* inode)",
      "   void SetAngularVelocity(INode* inode, Point3 val)",
      "   Point3 GetAngularVelocity(INode* inode)",
      "   void SetMass(INode* inode, float val)",
      "   float GetMass(INode* inode)",
      "   void SetGravity(Point3 val)",
      "   Point3 GetGravity()",
      "   void SetNodeGravity(INode* inode, Point3 val)",
      "   void RemoveAll()",
      "   Point3 GetGlobalPosition(INode* inode)",
      "   void RemoveRigidBody(INode* inode)",
      "   void SetRestitution(INode* inode, float val)",
      "   float GetRestitution(INode* inode)",
      "   void SetFriction(INode* inode, float val)",
      "   float GetFriction(INode* inode)",
      "   void SetHitFraction(INode* inode, float val)",
      "   float GetHitFraction(INode* inode)",
      "   void SetRollingFriction(INode* inode, float val)",
      "   float GetRollingFriction(INode* inode)",
      "   int GetContactsCount()",
      "   float GetContactForce(int index)",
      "   Point3 GetContactPoint(int index)",
      "   INode GetContactNode0(int index)",
      "   INode GetContactNode1(int index)",
      "   void SetAsDynamic(INode* inode)",
      "   void SetSolverIterations(int val)",
      "   float GetSolverIterations()",
      "   void SetAsKinematic(INode* inode)",
      "   void SetAsStatic(INode* inode)",
      "   void SetContactFilter(float val)",
      "   float GetContactFilter()",
      "   void SetDensity(INode* inode, float val)",
      "   float GetDensity(INode* inode)",
      "   float GetVolume(INode* inode)",
      "   Point3 GetNodeGravity(INode* inode)",
      "   void SetSleep(INode* inode)",
      "   int GetPluginBuild()",
      "",
      "==== Test Functions List ====",
      "void SetScaleFactor(float val);",
      "void SetMargin(float val);",
      "void SetHACDCompacityWeight(float val);",
      "void SetHACDVolumeWeight(float val);",
      "void SetHACDNClusters(int val);",
      "void SetHACDNVerticesPerCH(int val);",
      "void SetHACDConcavity(float val);",
      "void SetHACDAddExtraDistPoints(bool val);",
      "void SetHACDAddNeighboursDistPoints(bool val);",
      "void SetHACDAddFacesPoints(bool val);",
      std::string(59, '='),
      "Build : Tue Nov 22 01:28:45 2016  for 3ds Max " + std::to_string(hostYear) + " x64",
      "",
  };
  return lines;
}

// Takes the lines by non-const reference because PrintToListener appends to each string and then
// empties it. That is harmless here, as every call builds a fresh vector.
void DescribeMe(int hostYear) {
  for (std::string& line : DescribeLines(hostYear)) PrintToListener(line);
}

void WhoIsYourDaddy() {
  WindowStream* out = the_listener->edit_stream;
  // Stops at the terminating null, so the mark's own newline is the last character written.
  for (const char* c = kIdentityMark; *c; ++c) out->putch(MaxSDK::Util::Char(*c));
  out->flush();
}

}  // namespace kvbp
