#pragma once
// The assembly tool's mechanical link sub-tool: two clicks link a source part to a
// destination, X removes every connection of the aimed part.

namespace korvale {

class App;

// One frame of the link sub-tool inside the connection mode: a left press clicks the
// aimed part, X on a part removes its connections.
void updateMechanicalLinkTool(App& app);

}  // namespace korvale
