#pragma once
// The physics world of the kvbp extension: Bullet's objects, one body record
// per registered node (keyed by the node's 32-bit handle, iterated in
// ascending handle order) and the settings scripts change. Positions,
// velocities and gravities inside Bullet are physics units (scene units
// times scaleFactor). Setters ignore a handle without a body and refuse
// NaN or infinite values; getters answer zero for a handle without a body.
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>
#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "host/geom/matrix3.h"
#include "physics/engine/body_record.h"
#include "physics/engine/world_settings.h"

namespace kvbp {

using Handle = uint32_t;

// Kinematic poses pushed before a step: unit axis rows and the body origin
// (physics units), by handle.
struct KinematicSample {
  Handle handle = 0;
  TMRows rows{};
};
// A stepped node pose by handle: axes with the creation scale and the
// object position in scene units. Sorted by handle.
using SteppedTransforms = std::vector<std::pair<Handle, Matrix3>>;
const Matrix3* FindStepped(const SteppedTransforms& stepped, Handle h);

// The most fixed sub-steps one step runs, whatever maxSubSteps asks: a call
// that would run more runs this many (the rest of its time is dropped, as
// Bullet drops what maxSubSteps cuts) and says so in its report.
constexpr int kMaxSubStepsPerCall = 1000;

// What one step did.
struct StepReport {
  double subStepsAsked = 0;  // fixed sub-steps the step's time asked for (1 for a variable step)
  int subStepsRun = 0;
  bool cut = false;       // kMaxSubStepsPerCall cut the step
  bool tooShort = false;  // the fixed sub-step was too short to step with: nothing moved
  int nonFinite = 0;      // bodies whose pose came out not finite, left out of the stepped map
};

// Bullet's world with the time it carries over between fixed sub-steps in
// view, so a step can tell how many sub-steps it asks for.
class SteppedDynamicsWorld : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
  btScalar LocalTime() const { return m_localTime; }
  void SetLocalTime(btScalar t) { m_localTime = t; }
};

class BulletWorld {
 public:
  BulletWorld();
  ~BulletWorld();
  BulletWorld(const BulletWorld&) = delete;
  BulletWorld& operator=(const BulletWorld&) = delete;

  const WorldSettings& Settings() const { return settings_; }
  btDiscreteDynamicsWorld& Dynamics() { return *dynamicsWorld_; }
  const btDiscreteDynamicsWorld& Dynamics() const { return *dynamicsWorld_; }

  // Settings. Invalid values (non-finite, or outside the range the
  // setting can take) leave the setting unchanged.
  void SetMaxSubSteps(int count);         // >= 0
  void SetHACDVolumeWeight(float v);
  void SetHACDClusters(int n);            // >= 1
  void SetHACDVerticesPerCH(int n);       // >= 4
  void SetHACDConcavity(float v);
  void SetHACDAddExtraDistPoints(bool b) { settings_.hacdAddExtraDistPoints = b; }
  void SetHACDAddNeighboursDistPoints(bool b) { settings_.hacdAddNeighboursDistPoints = b; }
  void SetHACDAddFacesPoints(bool b) { settings_.hacdAddFacesPoints = b; }
  void SetHACDCompacityWeight(float v);
  void SetMargin(float v);
  void SetContactFilter(float v);
  float GetContactFilter() const { return settings_.contactFilter; }
  void SetSolverIterations(float v);  // > 0; the step's time-step divisor
  float GetSolverIterations() const { return settings_.timeStepDivisor; }
  // Rescales only the world gravity; > 0, and refused when the rescaled
  // gravity would not be finite.
  void SetScaleFactor(float k);
  float ScaleFactor() const { return settings_.scaleFactor; }
  // The collision margin of convex parts: margin times scaleFactor, with
  // its sign kept and a magnitude of at least 0.04.
  float GetEffectiveMargin() const;

  // World gravity, in scene units; refused when it is not finite in physics units.
  void SetGravity(const Point3& g);
  Point3 GetGravity() const;

  bool HasBody(Handle h) const { return bodies_.count(h) != 0; }
  const BodyRecord* Find(Handle h) const;
  const std::map<Handle, BodyRecord>& Bodies() const { return bodies_; }
  btVector3 GetCenterOffset(Handle h) const;

  // Body assembly: places the body at creationTM (axes normalised,
  // translation scaled, centre offset added in world space), adds it to
  // the world and stores its record. False (nothing added) when the
  // handle already has a body or the transform or shape is unusable.
  bool AssembleRigidBody(Handle h, BuiltShape shape, const TMRows& creationTM, int32_t type,
                         const btVector3& ownGravity);

  // Per-body properties; velocities in physics units as stored. A gravity
  // that is not finite in physics units is refused.
  void SetNodeGravity(Handle h, const Point3& g);
  Point3 GetNodeGravity(Handle h) const;
  void SetLinearVelocity(Handle h, const Point3& v);
  void SetAngularVelocity(Handle h, const Point3& v);
  Point3 GetLinearVelocity(Handle h) const;
  Point3 GetAngularVelocity(Handle h) const;
  // The node's pivot in scene units.
  Point3 GetGlobalPosition(Handle h) const;
  void SetFriction(Handle h, float v);
  void SetRestitution(Handle h, float v);
  void SetRollingFriction(Handle h, float v);
  void SetHitFraction(Handle h, float v);
  float GetFriction(Handle h) const;
  float GetRestitution(Handle h) const;
  float GetRollingFriction(Handle h) const;
  float GetHitFraction(Handle h) const;

  // Mass bookkeeping: mass = density times volume for bodies with mass.
  float GetMass(Handle h) const;
  float GetDensity(Handle h) const;
  float GetVolume(Handle h) const;
  void SetDensity(Handle h, float d);
  void SetMass(Handle h, float m);

  // Type conversions; original bodies and bodies already of the target
  // type are left alone. True when the body was converted.
  bool ConvertToDynamic(Handle h);
  bool ConvertToKinematic(Handle h);
  bool ConvertToStatic(Handle h);
  bool SetSleep(Handle h);

  // Removing the last body also resets the broadphase and the solver, so a
  // scene built again steps exactly as in a new world.
  void RemoveBody(Handle h);
  void RemoveAll();

  // Contact points of the last step whose applied impulse is at least the
  // contact filter, numbered in manifold order; a negative index never matches.
  int GetContactsCount() const;
  float GetContactForce(int index) const;
  Point3 GetContactPoint(int index) const;
  // Handle of body 0 or 1 of the indexed contact's manifold.
  std::optional<Handle> GetContactBody(int index, int which) const;

  // The pose a kinematic body takes for its object transform: unit axis
  // rows and origin = translation times scaleFactor plus the centre offset
  // along those axes.
  KinematicSample MakeKinematicSample(Handle h, const TMRows& objectTM) const;
  // Pushes kinematic poses into their bodies' motion states.
  void SetKinematicTransforms(const std::vector<KinematicSample>& samples);
  // One stepSimulation call, the wake-up of sleeping bodies in contact,
  // then every body's pose in scene space. With maxSubSteps 0 (Bullet's
  // variable step, no interpolation) the poses are those the bodies reached.
  // A pose that is not finite is left out and counted.
  StepReport StepSimulation(SteppedTransforms& out, float val);

 private:
  void ResetWhenEmpty();
  StepReport StepWorld(float val);
  BodyRecord* FindMutable(Handle h);
  BodyRecord* FindMassive(Handle h);
  void ApplyMass(BodyRecord& r, float mass);
  void SetWorldGravity(const btVector3& g);
  // Every type change goes through here, so the world knows whether any
  // body sleeps.
  void SetType(BodyRecord& r, int32_t type);
  void WakeSleepingBodiesInContact();
  const btManifoldPoint* QualifyingPoint(int index, const btPersistentManifold** manifold) const;

  WorldSettings settings_;
  // Construction order; members are destroyed in reverse (world first).
  std::unique_ptr<btDbvtBroadphase> broadphase_;
  std::unique_ptr<btDefaultCollisionConfiguration> collisionConfiguration_;
  std::unique_ptr<btCollisionDispatcher> dispatcher_;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
  std::unique_ptr<SteppedDynamicsWorld> dynamicsWorld_;
  std::map<Handle, BodyRecord> bodies_;
  int sleepingBodies_ = 0;
};

}  // namespace kvbp
