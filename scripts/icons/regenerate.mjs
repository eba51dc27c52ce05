// Copies the icons the views use from the pinned npm packages into src/ui/base/icons/, with the
// packages' licences, and removes icons no longer listed. Run through scripts/icons/regenerate.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const modules = path.join(here, 'node_modules');
const target = path.resolve(here, '../../src/ui/base/icons');

const sets = {
  lucide: (name) => path.join(modules, 'lucide-static/icons', `${name}.svg`),
  'tabler-filled': (name) => path.join(modules, '@tabler/icons/icons/filled', `${name}.svg`),
};
const lobe = path.join(modules, '@lobehub/icons-static-svg');
const brands = {
  'simple-icons': { file: (slug) => path.join(modules, 'simple-icons/icons', `${slug}.svg`) },
  // The single-colour pictures (not the "-color" or "-text" ones), drawn as templates like the rest.
  'lobe-icons': { file: (slug) => path.join(lobe, 'icons', `${slug}.svg`), adapt: withoutPageStyle },
};

function rows(file) {
  return fs.readFileSync(path.join(here, file), 'utf8').split('\n')
    .filter((line) => line.trim() !== '' && !line.startsWith('#'))
    .map((line) => line.split('\t'));
}

function fresh(folder) {
  fs.rmSync(folder, { recursive: true, force: true });
  fs.mkdirSync(folder, { recursive: true });
}

let failed = false;
function copy(from, to, adapt = (svg) => svg) {
  if (!fs.existsSync(from)) {
    console.error(`missing: ${from}`);
    failed = true;
    return;
  }
  // Comments and the licence banner stay in LICENSES/; the pictures keep only their markup.
  const svg = fs.readFileSync(from, 'utf8').replace(/<!--[\s\S]*?-->\s*/g, '').trim() + '\n';
  fs.writeFileSync(to, adapt(svg));
}

// The Lobe pictures are made for web pages: their size in "em" and their CSS style mean nothing
// to the SVG renderer, which sizes a picture by its viewBox, so the root element drops them.
function withoutPageStyle(svg) {
  return svg.replace(/<svg\b[^>]*>/, (root) => root.replace(/\s(width|height|style)="[^"]*"/g, ''));
}

const symbols = path.join(target, 'symbols');
const logos = path.join(target, 'logos');
const licences = path.join(target, 'LICENSES');
fresh(symbols);
fresh(logos);
fresh(licences);

for (const [symbol, set, icon] of rows('symbols.tsv')) {
  if (!sets[set]) {
    console.error(`unknown set ${set} for ${symbol}`);
    failed = true;
    continue;
  }
  copy(sets[set](icon), path.join(symbols, `${symbol}.svg`));
}
for (const [asset, slug, set = 'simple-icons'] of rows('logos.tsv')) {
  if (!brands[set]) {
    console.error(`unknown set ${set} for ${asset}`);
    failed = true;
  } else if (slug !== '-') {
    copy(brands[set].file(slug), path.join(logos, `${asset}.svg`), brands[set].adapt);
  }
}
copy(path.join(here, 'torvik-glyph.svg'), path.join(logos, 'torvik-glyph.svg'));

fs.copyFileSync(path.join(modules, 'lucide-static/LICENSE'), path.join(licences, 'lucide-static-ISC.txt'));
fs.copyFileSync(path.join(modules, '@tabler/icons/LICENSE'), path.join(licences, 'tabler-icons-MIT.txt'));
fs.copyFileSync(path.join(modules, 'simple-icons/LICENSE.md'), path.join(licences, 'simple-icons-CC0.md'));
fs.copyFileSync(path.join(modules, 'simple-icons/DISCLAIMER.md'), path.join(licences, 'simple-icons-DISCLAIMER.md'));
writeLobeLicence(path.join(licences, 'lobe-icons-MIT.txt'));

// The package ships no licence file: it declares MIT in package.json and names the holder in its
// README. The licence is written out from those two, and the run fails if either changes.
function writeLobeLicence(to) {
  const manifest = JSON.parse(fs.readFileSync(path.join(lobe, 'package.json'), 'utf8'));
  const holder = fs.readFileSync(path.join(lobe, 'README.md'), 'utf8').match(/Copyright © (\d{4}) \[([^\]]+)\]/);
  if (manifest.license !== 'MIT' || !holder) {
    console.error(`${manifest.name} no longer says it is MIT licensed by a named holder`);
    failed = true;
    return;
  }
  fs.writeFileSync(to, `${manifest.name} ${manifest.version}, ${manifest.homepage}

MIT License

Copyright (c) ${holder[1]} ${holder[2]}

Permission is hereby granted, free of charge, to any person obtaining a copy
of this software and associated documentation files (the "Software"), to deal
in the Software without restriction, including without limitation the rights
to use, copy, modify, merge, publish, distribute, sublicense, and/or sell
copies of the Software, and to permit persons to whom the Software is
furnished to do so, subject to the following conditions:

The above copyright notice and this permission notice shall be included in all
copies or substantial portions of the Software.

THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR
IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY,
FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE
AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER
LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM,
OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE
SOFTWARE.

The logos are trademarks of their owners; they are drawn only to show which
program a setting belongs to.
`);
}

if (failed) {
  process.exit(1);
}
console.log(`icons written to ${target}`);
