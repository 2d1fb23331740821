/*
 * Each fixed step adds all four pushes to the object's own Rigidbody, doing nothing without one.
 */
#include "platform/physics/constant_force.h"

#include "platform/physics/rigidbody.h"

namespace zv {

void ConstantForce::FixedUpdate() {
  Rigidbody* rb = GetComponent<Rigidbody>();
  if (!rb) return;
  rb->AddForce(force);
  rb->AddRelativeForce(relativeForce);
  rb->AddTorque(torque);
  rb->AddRelativeTorque(relativeTorque);
}

}  // namespace zv
