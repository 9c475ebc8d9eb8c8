// Scenes: built by a registered factory, one active at a time, plus the persistent roots whose
// objects survive every scene load (the process-wide components live there).
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/camera.h"
#include "host/object.h"

namespace host {

class Scene {
 public:
  const std::string& Name() const { return name_; }
  Object& World() { return *world_; }    // table-space objects, placed by the camera
  Object& Canvas() { return *canvas_; }  // interface objects in design pixels
  host::Camera& Camera() { return camera_; }
  // "World/Table/Ball1" or "Canvas/PopupOk"; nullptr when missing.
  Object* Find(std::string_view path) const;

 private:
  friend class Engine;
  Scene(Engine* engine, std::string name);
  std::string name_;
  std::unique_ptr<Object> world_, canvas_;
  host::Camera camera_;
};

struct SceneDef {
  // Picture and clip resources prepared while the load runs: they give the load its progress.
  std::vector<std::string> Preload;
  // Builds the scene's objects and components; runs when the load activates.
  std::function<void(Scene&)> Build;
};

// An asynchronous scene load. Progress runs 0..0.9 while the resources are prepared and stops at
// 0.9 while activation is held back; activation swaps the scene, then progress is 1 and IsDone.
class AsyncOperation {
 public:
  float Progress() const { return progress_; }
  bool IsDone() const { return done_; }
  bool AllowSceneActivation = true;
  const std::string& SceneName() const { return scene_; }

 private:
  friend class Engine;
  std::string scene_;
  float progress_ = 0;
  bool done_ = false;
  std::size_t next_ = 0;
};

// Scene functions of the current engine (they do nothing when no engine exists).
void RegisterScene(std::string name, SceneDef def);
// Replaces the active scene at the end of the current frame.
void LoadScene(std::string_view name);
// Starts an asynchronous load; a load requested while another is pending replaces it.
std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name);
Scene* ActiveScene();
// Moves the object under the persistent root of its layer: it survives scene loads.
void DontDestroyOnLoad(Object& object);
// Searches the active scene, then the persistent roots ("Canvas/PopupOk").
Object* FindObject(std::string_view path);

// Item templates: a builder that fills a fresh object; Instantiate adds it under parent.
void RegisterTemplate(std::string name, std::function<void(Object&)> build);
// nullptr (and one log line) when no template has that name.
Object* Instantiate(std::string_view templateName, Object& parent);

}  // namespace host
