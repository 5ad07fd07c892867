// Reads an Aseprite file with the npm package ase-parser and prints what it found as JSON,
// with the user data chunks (which ase-parser skips) walked here chunk by chunk.
const path = require('path');
const fs = require('fs');
const Aseprite = require(path.join(process.argv[2], 'node_modules', 'ase-parser'));
const file = process.argv[3];
const buffer = fs.readFileSync(file);
const ase = new Aseprite(buffer, path.basename(file));
ase.parse();

const userData = [];
let pos = 128;
for (let f = 0; f < buffer.readUInt16LE(6); f++) {
  const frameEnd = pos + buffer.readUInt32LE(pos);
  let chunk = pos + 16;
  let previous = 0;
  while (chunk + 6 <= frameEnd) {
    const size = buffer.readUInt32LE(chunk);
    const type = buffer.readUInt16LE(chunk + 4);
    if (type === 0x2020) {
      const flags = buffer.readUInt32LE(chunk + 6);
      let at = chunk + 10;
      const entry = {frame: f, after: previous, text: null, color: null};
      if (flags & 1) {
        const length = buffer.readUInt16LE(at);
        entry.text = buffer.toString('utf8', at + 2, at + 2 + length);
        at += 2 + length;
      }
      if (flags & 2) entry.color = [buffer[at], buffer[at + 1], buffer[at + 2], buffer[at + 3]];
      userData.push(entry);
    } else {
      previous = type;
    }
    chunk += size;
  }
  pos = frameEnd;
}

console.log(JSON.stringify({
  fileSize: ase.fileSize, numFrames: ase.numFrames, width: ase.width, height: ase.height,
  colorDepth: ase.colorDepth, numColors: ase.numColors, paletteIndex: ase.paletteIndex,
  frames: ase.frames.map(fr => ({duration: fr.frameDuration, numChunks: fr.numChunks,
    cels: fr.cels.map(c => ({layer: c.layerIndex, x: c.xpos, y: c.ypos, type: c.celType, w: c.w, h: c.h,
      link: c.link === undefined ? -1 : c.link,
      data: c.rawCelData ? Array.from(c.rawCelData) : []}))})),
  layers: ase.layers.map(l => ({name: l.name, visible: l.flags.visible, editable: l.flags.editable,
    blend: l.blendMode, opacity: l.opacity, type: l.type})),
  palette: {size: ase.palette.paletteSize, colors: ase.palette.colors.map(c => ({r: c.red, g: c.green, b: c.blue, a: c.alpha, name: c.name || ''}))},
  tags: ase.tags.map(t => ({name: t.name, from: t.from, to: t.to, direction: t.animDirection, color: t.color})),
  slices: ase.slices.map(s => ({name: s.name, flags: s.flags,
    keys: s.keys.map(k => ({frame: k.frameNumber, x: k.x, y: k.y, w: k.width, h: k.height}))})),
  userData: userData,
}));
