#pragma once
#include <memory>

#include "platform/core/component.h"
#include "platform/render/material.h"
#include "platform/render/mesh_geometry.h"

namespace zv {

// Draws one primitive shape with one material at its object's transform. Switched off
// (SetEnabled(false)) it is not drawn.
class MeshRenderer : public Component {
 public:
  MeshRenderer() : material_(std::make_shared<Material>()) {}
  MeshRenderer(PrimitiveType mesh, MaterialPtr material) : mesh_(mesh), material_(std::move(material)) {
    if (!material_) material_ = std::make_shared<Material>();
  }

  PrimitiveType mesh() const { return mesh_; }
  void SetMesh(PrimitiveType m) { mesh_ = m; }

  // The material possibly shared with other renderers (changing it changes them all).
  const MaterialPtr& sharedMaterial() const { return material_; }
  void SetSharedMaterial(MaterialPtr m) {
    material_ = m ? std::move(m) : std::make_shared<Material>();
    ownsInstance_ = false;
  }
  // This renderer's own material: the first call copies a shared one.
  Material& material() {
    if (!ownsInstance_) {
      material_ = material_->Clone();
      ownsInstance_ = true;
    }
    return *material_;
  }

  bool castShadows = true;

  // World-space box around the shape.
  void WorldBounds(Vec3& min, Vec3& max) const;

 private:
  PrimitiveType mesh_ = PrimitiveType::Box;
  MaterialPtr material_;
  bool ownsInstance_ = false;
};

}  // namespace zv
