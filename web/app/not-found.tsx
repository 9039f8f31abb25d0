import { PreloadLogo } from "@/components/site/PreloadLogo";

export default function NotFound() {
  return (
    <main className="flex h-full flex-col items-center justify-center gap-2">
      <PreloadLogo />
      <h1>404</h1>
      <p>This page could not be found.</p>
    </main>
  );
}
