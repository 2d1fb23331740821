#pragma once
namespace zv {
class App;
}
namespace zv::game {
void RegisterMatchTemplates(App& app);
}
